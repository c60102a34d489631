# The ZIP for users, made by the target `package`: Velmora.exe and README.md
# at the top, the shipped plug-ins in plugins\.
install(TARGETS velmora RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(TARGETS plugin_stbimage RUNTIME DESTINATION plugins)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Velmora)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Velmora-${PROJECT_VERSION}-win32)
set(CPACK_STRIP_FILES ON)
include(CPack)
