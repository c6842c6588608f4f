# The Debian package: cpack -G DEB (cmake --workflow --preset package) packs
# whatever the install() rules install, below CMAKE_INSTALL_PREFIX (/usr in
# the package preset), into davova_<version>_amd64.deb.
include(GNUInstallDirs)

set(DAVOVA_PACKAGE_MAINTAINER "Davova maintainers <maintainers@users.noreply.c-seed-65392772.example>")

# A build suffix from git, so that a later build installs over an earlier one:
# 1.0.1+git<commit date, UTC>.<short commit>. Outside a git checkout the
# configure date stands in for the commit date. The Debian changelog entry
# carries the same date.
function(davova_commit_date format result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
            ${GIT_EXECUTABLE} log -1 --format=%cd.%h --date=format-local:${format}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT stamp)
    set(stamp "")
  endif()
  set(${result} "${stamp}" PARENT_SCOPE)
endfunction()

find_package(Git QUIET)
set(git_stamp "")
if(GIT_FOUND)
  davova_commit_date("%Y%m%d" git_stamp)
endif()
if(git_stamp MATCHES "^[0-9]+\\.[0-9a-f]+$")
  set(DAVOVA_PACKAGE_SUFFIX "+git${git_stamp}")
  davova_commit_date("%a, %d %b %Y %H:%M:%S +0000" changelog_stamp)
  string(REGEX REPLACE "\\.[0-9a-f]+$" "" DAVOVA_CHANGELOG_DATE "${changelog_stamp}")
  # A new commit or checkout configures again, so the version follows it.
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --git-path logs/HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  get_filename_component(head_log "${head_log}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  if(EXISTS ${head_log})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
  endif()
else()
  string(TIMESTAMP configure_date "%Y%m%d" UTC)
  set(DAVOVA_PACKAGE_SUFFIX "+src${configure_date}")
  string(TIMESTAMP DAVOVA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(DAVOVA_PACKAGE_VERSION "${PROJECT_VERSION}${DAVOVA_PACKAGE_SUFFIX}")

# The copyright file and the Debian changelog every package carries.
set(DAVOVA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/davova)
set(debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.Debian.in ${debian_changelog} @ONLY)
add_custom_command(OUTPUT ${debian_changelog}.gz
  COMMAND gzip -9nf -k ${debian_changelog}
  DEPENDS ${debian_changelog}
  COMMENT "Compressing the Debian changelog")
add_custom_target(davova_debian_changelog ALL DEPENDS ${debian_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${debian_changelog}.gz
  DESTINATION ${DAVOVA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME davova)
set(CPACK_PACKAGE_VERSION ${DAVOVA_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "QorvelPDF")
set(CPACK_PACKAGE_CONTACT ${DAVOVA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch PDF locker: password-protects PDF files")
set(CPACK_PACKAGE_DESCRIPTION
  "Davova locks PDF files in batches: it writes every file of a list as a new PDF
protected by a user password (to open) and an owner password (to lift
restrictions), with the chosen permissions (printing, changing, copying,
accessibility) and encryption level (40-bit RC4, 128-bit RC4, 128-bit AES or
256-bit AES). Sources are never modified.
.
The package holds the desktop program (davova, Qt 6) with its offline help
pages, the command-line locker (davova-lock) with its manual page and shell
completion, and the Python package davova for the system interpreter.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${DAVOVA_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libxml2 is opened when first needed rather than linked, so the dependency
# scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2")
# The Python package's extension module is built for the system interpreter's
# version; davova.distributed needs Dask's scheduler and fsspec.
if(DAVOVA_PYTHON)
  math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
      ", python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${next_minor})")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-distributed, python3-fsspec")
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Files and folders owned by root with the usual modes, whatever the umask
# of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
