# Deterministic double arithmetic in every configuration: no contraction
# into fused multiply-adds, SSE2 doubles on i686 (never x87), no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686|i386|x86$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(WIN32)
  # Static C and C++ runtimes: Zentra.dll runs inside the desktop's process,
  # where no MinGW runtime DLL can be found.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # No link time in the PE headers: two builds of one commit give the same
  # files (the release is checked for that).
  add_link_options(-Wl,--no-insert-timestamp)
  # No build path either: file names in debug information and __FILE__ name
  # the source and build folders by fixed words, so that two checkouts at
  # different places build the same bytes.  The build folder may lie inside
  # the source folder; the later, longer map wins there.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/verdalux>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=/verdalux-build>")
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)
  # Host header-only libraries (doctest, toml++) through a private include folder,
  # never the whole of /usr/include.
  set(VDX_HOSTINC ${CMAKE_BINARY_DIR}/hostinc)
  file(MAKE_DIRECTORY ${VDX_HOSTINC})
  foreach(lib doctest toml++)
    if(EXISTS /usr/include/${lib} AND NOT EXISTS ${VDX_HOSTINC}/${lib})
      file(CREATE_LINK /usr/include/${lib} ${VDX_HOSTINC}/${lib} SYMBOLIC)
    endif()
  endforeach()
endif()

if(VDX_SANITIZE)
  # -fsanitize=undefined leaves out float-cast-overflow: a double out of
  # range of the integer it is converted to must be caught as well.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
