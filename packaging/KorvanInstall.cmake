# Installation. `cmake --install build --prefix DIR` lays out the installation root under DIR:
# the programs in bin/ (they find the root as the directory above their own), the toolchain
# wrappers in bin/new/, include_new/, lib/build/small/ and the samples. The Debian package adds
# the component `system`: the links in /usr/bin, manual pages, menu entries, icons, the
# workspace MIME type and the package's documents. Its destinations are absolute, so a plain
# install leaves it out.
set(KORVAN_SYSTEM_COMPONENT system)
set(KORVAN_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(KORVAN_PROGRAMS brisolt kelvaspar rariro-sim)
string(TIMESTAMP KORVAN_MAN_DATE "%Y-%m-%d" UTC)  # honours SOURCE_DATE_EPOCH
find_program(KORVAN_GZIP gzip REQUIRED)

# korvan_install_program(TARGET): installs one of the suite's programs into bin/ with, for the
# package, its link in /usr/bin and its manual page generated from its own --help text.
function(korvan_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION bin)

  set(seeAlso ${KORVAN_PROGRAMS})
  list(REMOVE_ITEM seeAlso ${target})
  list(TRANSFORM seeAlso APPEND "(1)")
  list(JOIN seeAlso ", " seeAlso)
  set(page ${KORVAN_MAN_DIR}/${target}.1)
  # A window program may make its application object before it looks at --help.
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVAN_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:korvan_usage2man>
            --program $<TARGET_FILE:${target}> --name ${target} --section 1
            --source "KORVAN ${PROJECT_VERSION}" --date ${KORVAN_MAN_DATE} --see-also ${seeAlso}
            --output ${page}
    COMMAND ${KORVAN_GZIP} -9nkf ${page}
    DEPENDS ${target} korvan_usage2man
    COMMENT "Generating the manual page of ${target} from its --help"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION /usr/share/man/man1
          COMPONENT ${KORVAN_SYSTEM_COMPONENT} EXCLUDE_FROM_ALL)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
    file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/bin/${target}\" \"\$ENV{DESTDIR}/usr/bin/${target}\" SYMBOLIC)"
    COMPONENT ${KORVAN_SYSTEM_COMPONENT} EXCLUDE_FROM_ALL)
endfunction()
