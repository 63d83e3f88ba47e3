# The compile and link options of every target, on one interface target:
# whatever links vdx_options (the core does, and so everything above it)
# builds with them.
add_library(vdx_options INTERFACE)
# Deterministic double arithmetic in every configuration: no contraction
# into fused multiply-adds, SSE2 doubles on i686 (never x87), no fast-math.
target_compile_options(vdx_options INTERFACE -ffp-contract=off -fno-fast-math -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$")
  target_compile_options(vdx_options INTERFACE -msse2 -mfpmath=sse)
endif()
# One include root: every include is spelled from the top of the tree
# ("core/plant/plant_record.h"), or names a generated header.
target_include_directories(vdx_options INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)

if(WIN32)
  # Static C and C++ runtimes: Zentra.dll runs inside the desktop's process,
  # where no MinGW runtime DLL can be found.
  target_link_options(vdx_options INTERFACE -static -static-libgcc -static-libstdc++)
  # No link time in the PE headers: two builds of one commit give the same
  # files (the release is checked for that).
  target_link_options(vdx_options INTERFACE -Wl,--no-insert-timestamp)
  # No build path either: file names in debug information and __FILE__ name
  # the source and build folders by fixed words, so that two checkouts at
  # different places build the same bytes.  The build folder may lie inside
  # the source folder; the later, longer map wins there.
  target_compile_options(vdx_options INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/verdalux>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=/verdalux-build>")
  target_compile_definitions(vdx_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
endif()

if(VDX_SANITIZE)
  # -fsanitize=undefined leaves out float-cast-overflow: a double out of
  # range of the integer it is converted to must be caught as well.
  target_compile_options(vdx_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
                         -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_link_options(vdx_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# Header-only libraries from the build machine's packages, each through its
# own include folder: a Windows build must never see the rest of the host's
# /usr/include.  Their headers are included by their own names
# (<doctest.h>, <toml.h>, <CLI.hpp>).
function(vdx_header_library target header)
  cmake_parse_arguments(H "" "" "SUFFIXES" ${ARGN})
  find_path(${target}_DIR ${header} PATHS /usr/include PATH_SUFFIXES ${H_SUFFIXES} NO_CMAKE_FIND_ROOT_PATH)
  add_library(${target} INTERFACE)
  if(${target}_DIR)
    target_include_directories(${target} SYSTEM INTERFACE ${${target}_DIR})
  endif()
endfunction()
vdx_header_library(vdx_doctest doctest.h SUFFIXES doctest)
vdx_header_library(vdx_tomlpp toml.h SUFFIXES toml++)
vdx_header_library(vdx_cli11 CLI.hpp SUFFIXES CLI)
