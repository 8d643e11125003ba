# corvel_program_exports(TARGET): the executable exports only the symbols of ProgramExports.list.
function(corvel_program_exports target)
  set(list ${CMAKE_SOURCE_DIR}/cmake/ProgramExports.list)
  target_link_options(${target} PRIVATE -Wl,--dynamic-list=${list})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()
