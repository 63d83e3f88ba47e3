// Resource and control ids shared by the resource script and the code.
#pragma once
