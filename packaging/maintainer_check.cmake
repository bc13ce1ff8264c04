# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE). A Debian package names
# its maintainer, and the project has no address of its own to put there: the packager gives
# one, at configure time (-DZT9_MAINTAINER="Name <address>") or to cpack
# (-D CPACK_PACKAGE_CONTACT="Name <address>").
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGE_CONTACT)
    message(FATAL_ERROR
        "The Debian package needs a maintainer: configure with -DZT9_MAINTAINER=\"Name <address>\"")
endif()
