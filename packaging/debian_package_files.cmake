# Run by cpack while it stages the Debian package (CPACK_INSTALL_SCRIPTS), not by a plain
# install: the files only the package holds. The changelog entry is signed by the package's
# maintainer, whom cpack knows, and lintian learns why the manual lies outside
# /usr/share/doc: the calculator opens it, and minimal systems drop that folder.
set(zt9_share "$ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}/share")

set(PROJECT_VERSION "${CPACK_PACKAGE_VERSION}")
set(ZT9_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/changelog.in" zt9_changelog)
string(CONFIGURE "${zt9_changelog}" zt9_changelog @ONLY)
file(MAKE_DIRECTORY "${zt9_share}/doc/zt9")
file(WRITE "${zt9_share}/doc/zt9/changelog" "${zt9_changelog}")
execute_process(COMMAND gzip -9nf "${zt9_share}/doc/zt9/changelog" RESULT_VARIABLE zt9_gzip)
if(NOT zt9_gzip EQUAL 0)
    message(FATAL_ERROR "gzip of the changelog failed: ${zt9_gzip}")
endif()

file(MAKE_DIRECTORY "${zt9_share}/lintian/overrides")
file(WRITE "${zt9_share}/lintian/overrides/zt9"
     "zt9: package-contains-documentation-outside-usr-share-doc [usr/share/zt9/ZT_Manual.PDF]\n")
