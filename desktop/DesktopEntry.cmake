# Run at install time (install(CODE)): writes the desktop entry from DESKTOP_IN into
# DESKTOP_BUILD and installs it into share/applications. Its Exec line names DESKTOP_EXEC when
# that is set (a package: the bare name, found on PATH), else the program installed under the
# prefix this install goes to, by its full path, quoted and escaped as desktop entries need
# when the path holds a reserved character.
if(DESKTOP_EXEC)
    set(PYRAMONA_DESKTOP_EXEC "${DESKTOP_EXEC}")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${DESKTOP_BINDIR}/pyramona")
    if(program MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
        set(program "\"${program}\"")
    endif()
    # A string value of the entry: its own backslashes doubled; a literal % is %%.
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REPLACE "%" "%%" program "${program}")
    set(PYRAMONA_DESKTOP_EXEC "${program}")
endif()
configure_file("${DESKTOP_IN}" "${DESKTOP_BUILD}" @ONLY)
file(INSTALL "${DESKTOP_BUILD}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
