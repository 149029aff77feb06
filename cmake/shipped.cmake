# The programs handed to users: no debug information in the exe; the symbols
# stay beside it as NAME.exe.debug (linked by name and checksum, so a debugger
# finds them when reading a crash address).
find_program(VOLTAMIRE_OBJCOPY NAMES i686-w64-mingw32-objcopy objcopy REQUIRED)
function(voltamire_shipped_exe target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${VOLTAMIRE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}>
            $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${VOLTAMIRE_OBJCOPY} --strip-all
            --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
