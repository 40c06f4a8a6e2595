# The three libraries. Each is an object library of its rooms, turned into a
# static library (which the tests and benchmarks link, so they reach the
# internals) and a shared library (which exports only the extern "C" API).

# A linker version script that keeps global exactly the functions the public
# header declares after its API macro. Visibility alone is not enough: template
# instantiations of the standard library carry default visibility.
function(tarvik_write_export_map name out_var)
  string(TOUPPER ${name} macro)
  set(header ${PROJECT_SOURCE_DIR}/include/${name}.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} declarations REGEX "^[ \t]*${macro}_API[ \t]")
  set(globals "")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "\\(.*" "" declaration "${declaration}")
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*$" symbol "${declaration}")
    string(APPEND globals "    ${symbol};\n")
  endforeach()
  set(map ${CMAKE_BINARY_DIR}/${name}.map)
  if(globals)
    set(script "{\n  global:\n${globals}  local: *;\n};\n")
  else()
    set(script "{\n  local: *;\n};\n")
  endif()
  # Written only when it changes, so that configuring again relinks nothing.
  file(CONFIGURE OUTPUT ${map} CONTENT "${script}" @ONLY)
  set(${out_var} ${map} PARENT_SCOPE)
endfunction()

function(tarvik_add_library name)
  cmake_parse_arguments(arg "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_objects PUBLIC TARVIK_HAVE_CUDA=${TARVIK_HAVE_CUDA})
  target_link_libraries(${name}_objects PUBLIC ${arg_LINK})

  add_library(${name}_core STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name}_core PUBLIC ${name}_objects)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  # Keep the symbols of static dependencies (the CUDA runtime) out of the export table.
  tarvik_write_export_map(${name} export_map)
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined
                      -Wl,--version-script=${export_map})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${export_map})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

find_package(Threads REQUIRED)

# ---- Tarvik: shared basics, GPU environment, image toolkit, inspection ------
file(GLOB tarvik_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/base/*.cpp
     ${PROJECT_SOURCE_DIR}/gpu/*.cpp
     ${PROJECT_SOURCE_DIR}/imaging/*.cpp)
file(GLOB_RECURSE tarvik_inspection_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/inspection/*.cpp)
list(APPEND tarvik_sources ${tarvik_inspection_sources})
set(tarvik_links Threads::Threads)
if(TARVIK_HAVE_CUDA)
  file(GLOB tarvik_cuda_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/gpu/*.cu)
  list(APPEND tarvik_sources ${tarvik_cuda_sources})
  # Linked statically, so the library loads on hosts without the toolkit and
  # falls back to the CPU there.
  list(APPEND tarvik_links CUDA::cudart_static)
else()
  list(REMOVE_ITEM tarvik_sources ${PROJECT_SOURCE_DIR}/gpu/seam_cuda.cpp)
endif()
tarvik_add_library(tarvik SOURCES ${tarvik_sources} LINK ${tarvik_links})

# ---- Wenlo: code reader, with its own copies of base/ and three toolkit functions
file(GLOB wenlo_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/codereader/*.cpp
     ${PROJECT_SOURCE_DIR}/base/*.cpp)
foreach(shared_source imaging/crops.cpp imaging/fitting.cpp)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${shared_source})
    list(APPEND wenlo_sources ${PROJECT_SOURCE_DIR}/${shared_source})
  endif()
endforeach()
tarvik_add_library(wenlo SOURCES ${wenlo_sources} LINK ZXing::ZXing)
target_compile_definitions(wenlo_objects PUBLIC ZX_USE_UTF8=1)

# ---- Sennac: timed memory copy, with its own copy of the lock class ----------
file(GLOB sennac_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/copyworker/*.cpp)
tarvik_add_library(sennac SOURCES ${sennac_sources} LINK Threads::Threads)
# A worker thread may be cancelled at any instruction of its copy, and the
# unwind starts from there.
target_compile_options(sennac_objects PRIVATE -fasynchronous-unwind-tables)
