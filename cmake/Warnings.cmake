# Our own code builds with warnings as errors; third-party headers are system
# includes and stay out of it.
function(tarvik_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
      -Wconversion -Wsign-conversion -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      # GCC 12 warns falsely about string concatenation at -O3 (its bug 105329).
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()

# One library per source folder: tarvik_library(name SOURCES ... DEPENDS ...)
# Headers are included by their path below src/ ("platform/comm/CommPort.h").
# A library's include path holds only its own folder's headers, linked into
# build/include/<name>/<folder>/; the folders below it come with the libraries
# it depends on. So a header of a folder above, or of a library not depended
# on, does not compile.
function(tarvik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  tarvik_expose_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  tarvik_warnings(${name})
endfunction()

# Libraries outside src/ (tools, test support) name their include paths themselves.
function(tarvik_expose_headers name folder)
  set(src ${PROJECT_SOURCE_DIR}/src)
  cmake_path(IS_PREFIX src "${folder}" NORMALIZE in_src)
  if(NOT in_src)
    return()
  endif()
  file(RELATIVE_PATH relative ${src} ${folder})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${relative})
  file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(file_name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${relative}/${file_name} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${root})
endfunction()

# One test executable per module: tarvik_test(name SOURCES ... DEPENDS ... [LABELS ...])
function(tarvik_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  tarvik_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
