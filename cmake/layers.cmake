# busduty_layer(target folder [EXCLUDE file ...])
#
# Makes a static library of every .cpp below `folder` and gives it, as its only include path,
# a tree of its own in the build folder that holds links to the folder's public headers under
# their source paths ("platform/core/node.h"). Headers named *_internal.h are left out: the
# folder's own sources include them by their plain name, nobody else can. A target sees the
# headers of the targets it links and no others, so a wrong-way include fails to compile.
function(busduty_layer target folder)
  cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${folder}/${excluded}$")
  endforeach()
  add_library(${target} STATIC ${srcs})
  busduty_expose_headers(${target} ${folder} PUBLIC)
  if(target STREQUAL "bd_core")
    busduty_precompile(${target})
  else()
    busduty_precompile(${target} FROM bd_core)
  endif()
endfunction()

# Links the public headers below `folder` into the include tree of `target`.
function(busduty_expose_headers target folder scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root}/${folder})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    if(NOT header MATCHES "_internal\\.h$")
      get_filename_component(dir ${root}/${folder}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Precompiled headers. Most sources include nlohmann json and glm (through the core's headers)
# and the test sources GoogleTest too; parsing them is about a third of a source's compile time.
# They are compiled once, in bd_core for the layers and in bd_test_support for the test
# programs, and every other layer or test program reuses that copy (REUSE_FROM: same compiler
# flags, which the layers share). Only third-party and standard headers go in, which every
# target that reuses them sees already, so the layer rule (wrong-way includes fail) holds.
# GCC falls back to the plain headers wherever a copy doesn't fit, so the build stays correct.
# On in every build type, so that the build CI checks is the one a plain `cmake` build makes. At
# -O3 it saves a sixth of the optimised build. GCC 12 then reports false buffer overflows inside
# libstdc++'s string code (`__builtin_memcpy` in char_traits.h: the family of GCC bug 105329,
# fixed in 13), which -Werror would stop on: those two warnings are off for GCC 12 with the
# precompiled headers. AddressSanitizer checks the same accesses at run time in the suite.
option(BUSDUTY_PCH "Precompile the common third-party headers" ON)
if(BUSDUTY_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-stringop-overflow -Wno-array-bounds)
endif()
# Unity builds (-DCMAKE_UNITY_BUILD=ON, the sanitizer flavour in scripts/build.sh): each target
# compiles its sources merged in batches, so the project's own headers are parsed once a batch,
# not once a source; that cuts the sanitizer build by more than half. The optimised flavour keeps
# one source at a time, so a source that forgets an include still fails there. GCC's warning on a
# type of an unnamed namespace used in another file's type assumes the file is a header; merged,
# every source looks like one. Merged sources share their unnamed namespaces: two files of one
# target that each define a helper of the same name but other parameters overload it, and a call
# may pick the other file's (a `parseNumber` of the command line once took the input script's
# calls, and NaN times passed). Such a fault shows as a test failing under the sanitizers only;
# give file-local helpers names of their own.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
set(busduty_pch_headers <algorithm> <cmath> <functional> <map> <memory> <optional> <string> <string_view> <vector>
    <glm/glm.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>)
# busduty_precompile(target [FROM other] [EXTRA header...] [ALWAYS]): ALWAYS for targets compiled
# at -O0 in every flavour (the test programs), where the GCC 12 warnings don't arise.
function(busduty_precompile target)
  cmake_parse_arguments(arg "ALWAYS" "FROM" "EXTRA" ${ARGN})
  if(NOT BUSDUTY_PCH AND NOT arg_ALWAYS)
    return()
  endif()
  if(arg_FROM)
    target_precompile_headers(${target} REUSE_FROM ${arg_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${busduty_pch_headers} ${arg_EXTRA})
  endif()
endfunction()

# busduty_check_layers(): the target bd_layer_check runs scripts/check_layers.py over the layers,
# the tests and the benchmarks whenever one of their sources changes, and fails the build on an
# include that breaks a layer rule (one line per include, compiler-style).
function(busduty_check_layers)
  set(globs)
  foreach(root platform sdk game app tests bench)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${root}/*.h ${CMAKE_SOURCE_DIR}/${root}/*.cpp)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_layers.py ${CMAKE_SOURCE_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check_layers.py ${sources}
    COMMENT "Checking the layers' includes (scripts/check_layers.py)" VERBATIM)
  add_custom_target(bd_layer_check DEPENDS ${stamp})
endfunction()
