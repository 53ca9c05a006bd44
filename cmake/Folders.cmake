# Targets are made from folders, so a new source file needs no entry anywhere.

# Sets `variable` to the C++ sources in `folder` and below.
function(sources_below variable folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# Makes the object library `name` from the sources below `folder`, compiled with the usage
# requirements of `settings`, and appends it to `list`. A folder without sources makes nothing.
function(add_folder_objects list name folder settings)
  sources_below(sources ${folder})
  if(sources)
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PUBLIC ${settings})
    set(${list} ${${list}} ${name} PARENT_SCOPE)
  endif()
endfunction()

# Makes the interface library `name`, which links the given object libraries into its user.
function(add_object_bundle name)
  add_library(${name} INTERFACE)
  foreach(objects IN LISTS ARGN)
    target_sources(${name} INTERFACE $<TARGET_OBJECTS:${objects}>)
    target_link_libraries(${name} INTERFACE ${objects})
  endforeach()
endfunction()

# Makes the shared library `name` from `bundle`; it exports only the functions named `prefix`*.
function(add_c_library name bundle prefix)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${prefix}*; local: *; };\n")
  add_library(${name} SHARED)
  add_library(Mendrix::${name} ALIAS ${name})
  target_link_libraries(${name} PRIVATE ${bundle})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_options(${name} PRIVATE LINKER:--version-script=${script})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script} INSTALL_RPATH $ORIGIN)
endfunction()
