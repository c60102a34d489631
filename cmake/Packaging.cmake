# The ZIP for users, made by the target `package`: Velmora.exe, the shipped
# plug-ins in plugins\, the user's guide readme.txt (the README's user part,
# UTF-8 with a byte-order mark and CRLF), the Japanese readme.ja.txt (code
# page 932 with CRLF, as Japanese Windows programs ship it) and the
# third-party notices.
find_program(ICONV_PROGRAM iconv REQUIRED DOC "iconv, to store readme.ja.txt in code page 932")
set(PACKAGE_DOCS_DIR ${CMAKE_BINARY_DIR}/package-docs)
add_custom_command(OUTPUT ${PACKAGE_DOCS_DIR}/readme.txt
    COMMAND ${BUILD_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/make-guide.py
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_VERSION} ${PACKAGE_DOCS_DIR}/readme.txt
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/scripts/make-guide.py
    COMMENT "Making the user's guide readme.txt from README.md")
add_custom_target(user_guide ALL DEPENDS ${PACKAGE_DOCS_DIR}/readme.txt)
configure_file(${PROJECT_SOURCE_DIR}/docs/readme.ja.txt ${PACKAGE_DOCS_DIR}/readme.ja.utf-8.txt
    @ONLY NEWLINE_STYLE CRLF)
execute_process(
    COMMAND ${ICONV_PROGRAM} -f UTF-8 -t CP932 ${PACKAGE_DOCS_DIR}/readme.ja.utf-8.txt
    OUTPUT_FILE ${PACKAGE_DOCS_DIR}/readme.ja.txt
    RESULT_VARIABLE iconv_result)
if(NOT iconv_result EQUAL 0)
    message(FATAL_ERROR "docs/readme.ja.txt holds characters that code page 932 lacks")
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/THIRD-PARTY-NOTICES.txt ${PACKAGE_DOCS_DIR}/THIRD-PARTY-NOTICES.txt
    @ONLY NEWLINE_STYLE CRLF)

install(TARGETS velmora RUNTIME DESTINATION .)
install(TARGETS plugin_stbimage plugin_wic RUNTIME DESTINATION plugins)
install(FILES ${PACKAGE_DOCS_DIR}/readme.txt ${PACKAGE_DOCS_DIR}/readme.ja.txt
    ${PACKAGE_DOCS_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Velmora)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmora: a random wallpaper from your pictures")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Velmora-${PROJECT_VERSION}-win32)
set(CPACK_STRIP_FILES ON)
include(CPack)
