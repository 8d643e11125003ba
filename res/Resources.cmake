# Resources compiled into the executable: every XRC and PNG of res/ becomes a byte array that
# the application hands to wx's memory file system at start-up. Included by the target's own
# CMakeLists, so the generated source belongs to the same directory as the library.
set(resource_dir ${CMAKE_SOURCE_DIR}/res)
file(GLOB resource_files CONFIGURE_DEPENDS ${resource_dir}/*.xrc ${resource_dir}/*.png)
set(CORVEL_RESOURCE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedResources.cpp)
add_custom_command(OUTPUT ${CORVEL_RESOURCE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CORVEL_RESOURCE_SOURCE} "-DINPUTS=${resource_files}" -P ${resource_dir}/Embed.cmake
  DEPENDS ${resource_files} ${resource_dir}/Embed.cmake
  VERBATIM)
