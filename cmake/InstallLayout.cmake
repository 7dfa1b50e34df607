# verandel_place_as_installed(<target> <folder> <variable>): the program finds its companions
# (the movie reader, the window's module) beside itself and where the install puts them relative
# to itself, and carries no path of the build. So the build tree keeps the install's layout,
# relative to the program in app/ (and to the test programs in tests/, as far down); where every
# program is built into one folder (CMAKE_RUNTIME_OUTPUT_DIRECTORY) the companion lies beside them.
# <folder> is the companion's install folder (absolute); <variable> gets its path relative to the
# programs' install folder.
include(GNUInstallDirs)
function(verandel_place_as_installed target folder result)
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${folder})
  set(${result} ${relative} PARENT_SCOPE)
  if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    return()
  endif()
  cmake_path(ABSOLUTE_PATH relative BASE_DIRECTORY ${CMAKE_BINARY_DIR}/app NORMALIZE OUTPUT_VARIABLE dir)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${dir} NORMALIZE inside)
  if(NOT inside)
    message(FATAL_ERROR "${folder}, relative to ${CMAKE_INSTALL_FULL_BINDIR}, lies outside the build tree: ${dir}")
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir} LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()
