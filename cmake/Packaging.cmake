# What a Debian package needs beside the programs: manual pages, bash
# completion, the copyright and changelog files, and the settings of
# `cpack -G DEB`.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Compressed without a name or time stamp, so the package builds the same
# bytes every time.
set(compressed "")
foreach(source docs/man/lexicard.1 docs/man/lexicard-builder.1 docs/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${output})
endforeach()
add_custom_target(package_files ALL DEPENDS ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/packaging/lexicard.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(LEXICARD_BUILD_GUI)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/lexicard-builder.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The page, built apart by the web preset: static files any local server
# can serve, so that it works with no network at all.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/build-web/web/ OPTIONAL
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lexicard/web)
install(FILES ${PROJECT_SOURCE_DIR}/res/lexicard.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME lexicard)
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexicard)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexicard)

set(CPACK_PACKAGE_NAME lexicard)
set(CPACK_PACKAGE_VENDOR "Lexicard Database Builder team")
set(CPACK_PACKAGE_CONTACT "Lexicard Database Builder team <maintainers@lexicard.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "build and convert a Palm OS predictive-text dictionary")
set(CPACK_PACKAGE_DESCRIPTION
    "Lexicard Database Builder makes the dictionary of a predictive-text input
method for Palm OS handhelds: words and phrases with frequencies, held in
character trees in a record database stored as a Palm OS .pdb file or as
a paged .wde database file.

It writes a dictionary out as word and phrase lists, builds one from lists
pruned to a size limit, counts the words of a text into a list, converts
between .pdb and .wde, and shows, checks and compares dictionaries. The
lexicard command runs each job from the command line; lexicard-builder is
the graphical application.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found among the linked libraries: the icon's
# SVG reader.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
