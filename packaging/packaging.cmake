# What the Debian package holds and where (install rules), and CPack's DEB settings.
# scripts/package configures a Release build with TERMARO_BUILD_TESTS=OFF, builds the targets
# termaro, user_guide and package_files, and runs cpack. The generated files of package_files
# (icons, compressed man page and changelog) are not part of the default build, so `scripts/build`
# needs no packaging tool; building them needs `scripts/setup package`.
#
# The package has no maintainer scripts: the program makes each user's ~/TERMARO itself at the
# first start, so installing, upgrading and removing the package never touch a home folder.
#
# Lintian (Debian 12's, 2.116) reports no error and no warning. Its informational findings kept,
# each with its reason:
#   package-contains-documentation-outside-usr-share-doc [usr/share/termaro/sugo.pdf]: the user
#     guide is one of the program's own files, which its "Sugó" menu entry opens from the working
#     folder like the templates; /usr/share/doc may be left out by a system's dpkg settings
#     (minimal and container images), the program's files may not.
#   spelling-error-in-binary ment meant: "ment" is Hungarian ("saved"), part of the backup
#     folder's default name, not a misspelt English word.
include(GNUInstallDirs)

set(packaging_source ${CMAKE_CURRENT_LIST_DIR})
set(packaging_build ${CMAKE_BINARY_DIR}/packaging)

# Debian's changelog names the version it describes; a new version without its entry would
# ship last version's changelog.
file(STRINGS ${packaging_source}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^termaro \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with an entry for termaro "
                      "${PROJECT_VERSION}; add one.")
endif()

# --- Generated files ----------------------------------------------------------------------------
find_program(RSVG_CONVERT rsvg-convert)
find_program(GZIP_PROGRAM gzip)
if(RSVG_CONVERT)
  set(render_svg ${RSVG_CONVERT})
else()
  # Configuring needs no packaging tool; building the package's files does, and says which.
  set(render_svg ${CMAKE_COMMAND} -E echo "rsvg-convert is missing: run scripts/setup package"
      COMMAND ${CMAKE_COMMAND} -E false)
endif()

set(icon_sizes 16 32 48 64 128 256)
set(generated)
foreach(size ${icon_sizes})
  set(png ${packaging_build}/icons/${size}x${size}/termaro.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/icons/${size}x${size}
    COMMAND ${render_svg} -w ${size} -h ${size} -o ${png} ${packaging_source}/termaro.svg
    DEPENDS ${packaging_source}/termaro.svg
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND generated ${png})
endforeach()

# Debian wants man pages and the changelog compressed with gzip -9n (no name or time stamp,
# so the same text always gives the same bytes).
configure_file(${packaging_source}/termaro.1.in ${packaging_build}/termaro.1 @ONLY)
add_custom_command(
  OUTPUT ${packaging_build}/termaro.1.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${packaging_build}/termaro.1
  DEPENDS ${packaging_build}/termaro.1
  COMMENT "Compressing the man page"
  VERBATIM)
add_custom_command(
  OUTPUT ${packaging_build}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging_source}/changelog ${packaging_build}/changelog
  COMMAND ${GZIP_PROGRAM} -9nf ${packaging_build}/changelog
  DEPENDS ${packaging_source}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
list(APPEND generated ${packaging_build}/termaro.1.gz ${packaging_build}/changelog.gz)
add_custom_target(package_files DEPENDS ${generated})

# --- Install rules ------------------------------------------------------------------------------
install(TARGETS termaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compilers' version notes, as Debian's own
# package builds do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/termaro\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# The shared files: what the program reads or copies at start. demo.sql, create_old.sql and
# templates.md are for the tests and the developers only.
file(GLOB shared_templates CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/db/*.frf)
file(GLOB shared_schemas CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/db/*.xsd)
install(FILES ${shared_templates} ${shared_schemas}
              ${CMAKE_SOURCE_DIR}/db/create.sql
              ${CMAKE_SOURCE_DIR}/db/form9.ini
              ${CMAKE_SOURCE_DIR}/db/form10.ini
              ${CMAKE_BINARY_DIR}/sugo.pdf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/termaro)

install(FILES ${packaging_source}/termaro.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_source}/termaro.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${icon_sizes})
  install(FILES ${packaging_build}/icons/${size}x${size}/termaro.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging_build}/termaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_source}/copyright ${packaging_build}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package -------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME termaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Termaro fejlesztők")
set(CPACK_PACKAGE_CONTACT "Termaro fejlesztők <helpdesk@termaro.hu>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "register of purchase tickets for buyers of agricultural produce")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Termaro keeps the register of purchase tickets („felvásárlási jegy”) that
a buyer of agricultural produce issues to the primary producers it buys from
in Hungary: producers and products, entering, printing and voiding tickets,
period lists and statistics, the monthly declaration's import files, and the
Hungarian tax authority's audit and inventory XML files.

Each user's data lives in a Firebird 3 database in ~/TERMARO, opened by the
embedded engine; several desks can share one year's data on a Firebird 3
server instead. The program's window texts are in Hungarian.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries come from dpkg-shlibdeps. The rest is loaded at run time without
# linking: Firebird's embedded engine plugin, Qt's platform plugins (xcb), the Hungarian
# translation of Qt's standard dialogs, and the fonts the reports and PDFs are laid out in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders the install makes get 0755 whatever the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
find_program(DPKG_PROGRAM dpkg)
if(DPKG_PROGRAM)
  execute_process(COMMAND ${DPKG_PROGRAM} --print-architecture
                  OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
  set(CPACK_DEBIAN_FILE_NAME "termaro_${PROJECT_VERSION}_${deb_architecture}.deb")
else()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
include(CPack)
