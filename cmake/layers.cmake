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
