# Install layout and the Debian package (cpack -G DEB, run by "./dev.sh package").
#
#   <prefix>/bin/calvetta                  symbolic link to the program below
#   <prefix>/lib/<triplet>/calvetta/       Calvetta, libCalvettaGui.so, libVelSysInfo.so, gst-plugins/
#   <prefix>/share/calvetta/               shipped settings, templates, Scripts/, help/, per-user marker
#   <prefix>/share/{applications,mime,icons,metainfo,man,doc}
#
# The program keeps its real name and its modules beside it, so it loads them exactly as in the build
# folder; it finds share/calvetta from its own location (TMyEnv::ShippedDataFolder). No path of the prefix
# is compiled in, so the tree works wherever it is unpacked.

set(CALVETTA_APP_ID "org.example.calvetta" CACHE STRING "AppStream id and desktop entry name")
set(CALVETTA_HOMEPAGE "https://example.org/calvetta" CACHE STRING "Project home page (package and metainfo)")
set(CALVETTA_MAINTAINER "Calvetta developers <calvetta@example.org>" CACHE STRING "Debian package maintainer")

# The private library folder of an architecture-dependent package; outside the linker's folders, so the
# package needs no ldconfig call.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CALVETTA_INSTALL_LIB lib/${CMAKE_LIBRARY_ARCHITECTURE}/calvetta)
else()
  set(CALVETTA_INSTALL_LIB lib/calvetta)
endif()
set(CALVETTA_INSTALL_SHARE share/calvetta)
set(CALVETTA_LIB_DIR /usr/${CALVETTA_INSTALL_LIB})
set(CALVETTA_SHARE_DIR /usr/${CALVETTA_INSTALL_SHARE})
# Honours SOURCE_DATE_EPOCH, so a rebuild of the same sources gives the same files.
string(TIMESTAMP CALVETTA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP CALVETTA_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${out})

# Program and modules.
install(TARGETS Calvetta RUNTIME DESTINATION ${CALVETTA_INSTALL_LIB})
install(TARGETS CalvettaGui VelSysInfo LIBRARY DESTINATION ${CALVETTA_INSTALL_LIB})
install(TARGETS gstvelfilter LIBRARY DESTINATION ${CALVETTA_INSTALL_LIB}/gst-plugins)
file(CREATE_LINK ../${CALVETTA_INSTALL_LIB}/Calvetta ${out}/calvetta SYMBOLIC)
install(FILES ${out}/calvetta DESTINATION bin)

# Shipped files. The marker makes every installed start keep its settings, logs, scripts and recovery
# copies in the user's own folder, seeded from here.
install(FILES ${CMAKE_SOURCE_DIR}/data/Calvetta.ini ${CMAKE_SOURCE_DIR}/data/Calvetta.hdr
              ${CMAKE_SOURCE_DIR}/data/style.ini ${CMAKE_SOURCE_DIR}/data/VelSyntax.ini
              ${pkg}/use-appdata-per-user
        DESTINATION ${CALVETTA_INSTALL_SHARE})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Scripts ${CMAKE_SOURCE_DIR}/data/help
        DESTINATION ${CALVETTA_INSTALL_SHARE})

# Desktop entry, the script file type (the subtitle types are shared-mime-info's), icons, metainfo.
install(FILES ${pkg}/calvetta.desktop DESTINATION share/applications RENAME ${CALVETTA_APP_ID}.desktop)
install(FILES ${pkg}/calvetta-mime.xml DESTINATION share/mime/packages RENAME calvetta.xml)
install(FILES ${pkg}/icons/calvetta.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${pkg}/icons/calvetta-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME calvetta.png)
endforeach()
configure_file(${pkg}/calvetta.metainfo.xml.in ${out}/${CALVETTA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${out}/${CALVETTA_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Manual page, copyright and changelog: compressed without a time stamp, as Debian wants them.
configure_file(${pkg}/calvetta.1.in ${out}/calvetta.1 @ONLY)
configure_file(${pkg}/changelog.in ${out}/changelog @ONLY)
add_custom_command(OUTPUT ${out}/calvetta.1.gz ${out}/changelog.gz
  COMMAND gzip -9nf -k ${out}/calvetta.1 ${out}/changelog
  DEPENDS ${out}/calvetta.1 ${out}/changelog VERBATIM)
add_custom_target(calvetta_package_docs ALL DEPENDS ${out}/calvetta.1.gz ${out}/changelog.gz)
install(FILES ${out}/calvetta.1.gz DESTINATION share/man/man1)
install(FILES ${out}/changelog.gz ${pkg}/copyright DESTINATION share/doc/calvetta)

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calvetta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CONTACT ${CALVETTA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SAMI subtitle editor for timing subtitles to a video by hand")
set(CPACK_PACKAGE_DESCRIPTION
  "Calvetta edits SAMI subtitle files (.smi, .sami) and times them to a playing\n"
  "video: F2 writes a sync at the playback position, F3 a clearing sync. The text\n"
  "and a sync list are two views of one document.\n"
  "It checks timing and mark-up, shifts and rescales syncs, imports SubRip,\n"
  "MicroDVD, STL, RT and SSA/ASS files, exports SRT, STL, ASF script and plain\n"
  "text, merges and splits, and runs scripts in its own language (.vel), also\n"
  "without a window. The user interface is in Korean.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CALVETTA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads itself, which no linker records: the Qt window-system plug-ins, GStreamer's
# elements, MediaInfo (dlopen), the Korean font of the caption overlay, Qt's Korean translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-libav, libmediainfo0v5, fonts-nanum, qt6-translations-l10n")
# Spell checking opens Hunspell (dlopen) and its dictionaries when they are there, and is off without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libxss1, libhunspell-1.7-0, hunspell-ko, hunspell-en-us")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
