# Installing as a desktop program and the Debian package (scripts/package.sh).
# The programs themselves are installed by src/app.
include(GNUInstallDirs)

# The desktop's name for the program: its menu entry, icon and AppStream data.
set(MEMBER_REGISTER_APP_ID org.qingmiao.MemberRegister)

install(PROGRAMS desktop/member-register-desktop TYPE BIN)
install(FILES desktop/${MEMBER_REGISTER_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(desktop/${MEMBER_REGISTER_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${MEMBER_REGISTER_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${MEMBER_REGISTER_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES resources/mainicon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${MEMBER_REGISTER_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME member-register)
set(CPACK_PACKAGE_VENDOR "Member register developers")
set(CPACK_PACKAGE_CONTACT "Member register developers <maintainers@users.noreply.c-seed-da4477df.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "会员登记 - a club's member register")
set(CPACK_PACKAGE_DESCRIPTION "A desktop program that keeps a club's members: browsing, adding, editing,
searching and backing up, with a photo for each member. The interface is
Simplified Chinese. The menu entry keeps each user's register in
~/.local/share/member-register; removing the package leaves it there.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a CJK font the Chinese interface shows empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
include(CPack)
