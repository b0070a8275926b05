# Where an installed quiz puts its files (GNU folder names; DESTDIR stages).
#
# The command is installed as tuike-quiz: Debian's bsdgames already owns
# /usr/games/quiz and quiz(6). Debian's games live in /usr/games with their
# manual in section 6; a distribution package sets QUIZ_INSTALL_GAMESDIR=games.
set(QUIZ_INSTALLED_NAME tuike-quiz)
# The name people are shown, its one home: configured into --version and
# --help, the window's title, the desktop entry, the metadata, the manual
# and the web page with its manifest (the Debian files, read before any
# build, say it themselves).
set(QUIZ_SHOWN_NAME "Tuike Quiz")
# The application's ID: the desktop file's and the metadata's names, and the
# window's class (X11) and app_id (Wayland), by which desktops tie the window
# to its desktop file.
set(QUIZ_APP_ID fi.tuike.quiz)
# The documents go with the installed name, not the project's.
set(CMAKE_INSTALL_DOCDIR share/doc/${QUIZ_INSTALLED_NAME} CACHE PATH "Documentation (DATAROOTDIR/doc/${QUIZ_INSTALLED_NAME})")
include(GNUInstallDirs)

set(QUIZ_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Folder of the installed command, under the prefix (a Debian game: games)")
set(QUIZ_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/${QUIZ_INSTALLED_NAME} CACHE STRING
    "Folder of the program's private modules, under the prefix")

# The module folder as seen from the installed command's own folder: a staged
# or moved install finds its modules beside it, wherever the tree now lies.
function(quiz_full_install_path variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
quiz_full_install_path(QUIZ_INSTALL_FULL_GAMESDIR "${QUIZ_INSTALL_GAMESDIR}")
quiz_full_install_path(QUIZ_INSTALL_FULL_MODULEDIR "${QUIZ_INSTALL_MODULEDIR}")
file(RELATIVE_PATH QUIZ_MODULEDIR_FROM_COMMAND "${QUIZ_INSTALL_FULL_GAMESDIR}" "${QUIZ_INSTALL_FULL_MODULEDIR}")

# The translations of the program's own words, found the same way: the
# catalogues' folder as seen from the command's.
set(QUIZ_TEXT_DOMAIN ${QUIZ_INSTALLED_NAME})
file(RELATIVE_PATH QUIZ_LOCALEDIR_FROM_COMMAND "${QUIZ_INSTALL_FULL_GAMESDIR}" "${CMAKE_INSTALL_FULL_LOCALEDIR}")

# Each install writes its list of what went where (install_manifest.txt) into
# the build folder anew. One left there by an install as root (`sudo cmake
# --install`) would stop the user's next install, a staged one: the file is
# removed first, as a file in the user's own folder is the user's to remove,
# whoever owns it.
install(CODE "file(REMOVE \"${CMAKE_BINARY_DIR}/install_manifest.txt\")")
