# The Debian package, made by scripts/package (cpack -G DEB over the install rules).
# The libraries' packages are computed by dpkg-shlibdeps; what the program loads at
# run time besides them is declared here: Qt's platform plugins and Chinese texts,
# the GStreamer plugins that play the twelve file types and give sound, the CJK font.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ostrevin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrevin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ostrevin developers")
set(CPACK_PACKAGE_CONTACT "The Ostrevin developers <ostrevin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "take still pictures out of video files")
set(CPACK_PACKAGE_DESCRIPTION
  "Ostrevin plays a video with its sound in a small preview while every decoded frame is shown in a large picture area. One click saves the frame on screen as a numbered BMP picture; a timed burst saves one to five pictures a second for up to a minute. It plays MPG, DAT, VOB, WMV, AVI, RM, RMVB, MKV, MOV, FLV, MP4 and WebM files. The interface is Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-translations-l10n, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-pulseaudio, gstreamer1.0-alsa, fonts-wqy-microhei")
include(CPack)
