# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE).
#
# A Debian package names its maintainer, and the project has no address of its own to put
# there: the packager gives one, at configure time (-DZT9_MAINTAINER="Name <address>") or to
# cpack (-D CPACK_PACKAGE_CONTACT="Name <address>").
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGE_CONTACT)
    message(FATAL_ERROR
        "The Debian package needs a maintainer: configure with -DZT9_MAINTAINER=\"Name <address>\"")
endif()

# cpack gives the archives and the files in them the time SOURCE_DATE_EPOCH names, else the
# clock's: without one set for cpack, the build's own date, so that two packages of one source
# are the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_ZT9_SOURCE_DATE_EPOCH}")
endif()
