# Installing like a desktop program: the executables, the plug-in, the luac link and the Lua
# manual live together in lib/corvel (the IDE finds them beside itself); bin/ holds links to
# the two commands; the desktop entry, the project file type and the icon go where the desktop
# looks for them.
set(CORVEL_PROGRAM_DIR lib/corvel)
set(CORVEL_MANUAL_DIR /usr/share/doc/lua50-doc/manual)

# The manual beside the build's executables too, so Help works from the build tree.
add_custom_target(lua_manual ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CORVEL_MANUAL_DIR} ${CMAKE_BINARY_DIR}/bin/docs
  VERBATIM)

install(TARGETS corvel corvel-cli lua RUNTIME DESTINATION ${CORVEL_PROGRAM_DIR})
install(TARGETS stdlib LIBRARY DESTINATION ${CORVEL_PROGRAM_DIR})
install(DIRECTORY ${CORVEL_MANUAL_DIR}/ DESTINATION ${CORVEL_PROGRAM_DIR}/docs)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(MAKE_DIRECTORY \"\${root}/bin\")
  file(CREATE_LINK ${LUAC50} \"\${root}/${CORVEL_PROGRAM_DIR}/luac\" SYMBOLIC)
  file(CREATE_LINK ../${CORVEL_PROGRAM_DIR}/corvel \"\${root}/bin/corvel\" SYMBOLIC)
  file(CREATE_LINK ../${CORVEL_PROGRAM_DIR}/corvel-cli \"\${root}/bin/corvel-cli\" SYMBOLIC)
")
install(FILES ${CMAKE_SOURCE_DIR}/res/corvel.desktop DESTINATION share/applications)
# The project file type; the shared-mime-info package's trigger updates the database.
install(FILES ${CMAKE_SOURCE_DIR}/res/corvel-mime.xml DESTINATION share/mime/packages RENAME corvel.xml)
install(FILES ${CMAKE_SOURCE_DIR}/res/icon_128.png DESTINATION share/icons/hicolor/32x32/apps RENAME corvel.png)

set(CPACK_PACKAGE_NAME corvel)
set(CPACK_PACKAGE_VERSION 1.0.0.1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IDE for Lua 5.0 with a source-level debugger")
set(CPACK_PACKAGE_CONTACT "Corvel developers <corvel-ide@users.noreply.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries' packages come from dpkg-shlibdeps; luac is the packaged compiler.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lua50")
# Printing from the command line hands the pages to lp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
include(CPack)
