# The Debian package (scripts/package.sh runs CPack): the program files in /usr/lib/vamodesk, the
# command vamodesk and the station's tools in /usr/bin, the desktop entry and icon. The station's data
# lives in /var/lib/vamodesk, made by the package's postinst (that folder alone: the station makes the
# folders below it) and kept when the package is removed.
#
# These rules belong to the install component "deb" only, so that a plain `cmake --install` keeps
# producing the runnable station folder of the build tree.

# The programs installed beside the vamodesk command: every tool a station runs or an IT department
# uses. A new tool is one more name here.
set(VAMO_STATION_TOOLS loadsim uplink labsync)

if(VAMO_CORE_ONLY OR NOT UNIX)
  return()
endif()

set(program_dir lib/vamodesk)
set(package_data ${PROJECT_SOURCE_DIR}/data/package)
set(read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(TARGETS vamodesk RUNTIME DESTINATION ${program_dir} COMPONENT deb EXCLUDE_FROM_ALL)
get_property(plugins GLOBAL PROPERTY VAMO_PLUGINS)
install(TARGETS ${plugins} LIBRARY DESTINATION ${program_dir}/dll PERMISSIONS ${read_only}
        COMPONENT deb EXCLUDE_FROM_ALL)
file(GLOB report_templates CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/print/*.rav)
install(FILES ${report_templates} DESTINATION ${program_dir}/print COMPONENT deb EXCLUDE_FROM_ALL)
foreach(name temp_mdb1 temp_mdb2 temp_normal1 temp_normal2)
  install(FILES ${VAMO_STATION_DIR}/db/${name}.mdb DESTINATION ${program_dir}/db COMPONENT deb
          EXCLUDE_FROM_ALL)
endforeach()
install(TARGETS ${VAMO_STATION_TOOLS} RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
install(PROGRAMS ${package_data}/vamodesk DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${package_data}/vamodesk.desktop DESTINATION share/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${package_data}/vamodesk.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT deb
        EXCLUDE_FROM_ALL)

# Debian wants the copyright file, a compressed changelog and compressed manual pages.
set(package_build ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_build})
add_custom_command(OUTPUT ${package_build}/changelog.gz
  COMMAND gzip -n -9 -c ${package_data}/changelog > ${package_build}/changelog.gz
  DEPENDS ${package_data}/changelog)
set(manual_pages "")
foreach(command vamodesk ${VAMO_STATION_TOOLS})
  if(NOT EXISTS ${package_data}/man/${command}.1)
    continue() # every command has --help; a manual page is data/package/man/<command>.1
  endif()
  add_custom_command(OUTPUT ${package_build}/${command}.1.gz
    COMMAND gzip -n -9 -c ${package_data}/man/${command}.1 > ${package_build}/${command}.1.gz
    DEPENDS ${package_data}/man/${command}.1)
  list(APPEND manual_pages ${package_build}/${command}.1.gz)
endforeach()
add_custom_target(package_documents ALL DEPENDS ${package_build}/changelog.gz ${manual_pages})
install(FILES ${package_data}/copyright ${package_build}/changelog.gz DESTINATION share/doc/vamodesk
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${manual_pages} DESTINATION share/man/man1 COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vamodesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "vamodesk developers")
set(CPACK_PACKAGE_CONTACT "vamodesk developers <vamodesk@lab.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "testing station of a concrete and mortar compression machine")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "vamodesk runs the station of a hydraulic compression and flexural testing
machine: it polls the load controller on a serial line, shows the live force
and the load-time curve, stores every broken specimen, evaluates each group by
the rule of its test method and prints the reports. The simulator loadsim, the
stand-in upload program uplink and the lab-records mirror labsync come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_NAME vamodesk)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries we link come from dpkg-shlibdeps; what is loaded at run time is named here: the Qt
# platform plug-ins (xcb on a desktop, offscreen for --report), the CJK font of the screens and
# reports, adduser for postinst.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-noto-cjk, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_data}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
