# Installing the program: the binary, its man pages (made from its own --help by
# help2man), the bash completion, a desktop entry and its icon.
include(GNUInstallDirs)

find_program(HELP2MAN help2man)
if(TARGET pendula AND HELP2MAN)
  set(PENDULA_MAN_PAGE ${PROJECT_BINARY_DIR}/pendula.1)
  if(PROJECT_VERSION)
    set(man_version ${PROJECT_VERSION})
  else()
    set(man_version "1")
  endif()
  add_custom_command(
    OUTPUT ${PENDULA_MAN_PAGE}
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${man_version}
            "--name=two coupled, damped pendula on an emulated PC screen"
            --include=${PROJECT_SOURCE_DIR}/data/pendula.h2m
            --output=${PENDULA_MAN_PAGE} $<TARGET_FILE:pendula>
    DEPENDS pendula ${PROJECT_SOURCE_DIR}/data/pendula.h2m
    COMMENT "Man page pendula.1 from pendula --help"
    VERBATIM)
  # One page for each command of the lab, from `pendula COMMAND --help`, named as git's
  # are: `man pendula-sweep`.
  set(PENDULA_MAN_PAGES ${PENDULA_MAN_PAGE})
  set(command_names
      "collect|a data-collection run without the screen"
      "verify|run a collect or sweep record again and compare its files"
      "sweep|a grid of runs from the same initial state, each measured"
      "plot|pictures of a run or of a sweep"
      "orbit|a periodic orbit of the drive-period map, its Floquet multipliers and stability"
      "continue|a periodic orbit followed through a parameter, its stability and bifurcations"
      "basins|which attractor each run of a grid reaches: a map of the basins of attraction")
  foreach(entry ${command_names})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 command)
    list(GET parts 1 summary)
    set(page ${PROJECT_BINARY_DIR}/pendula-${command}.1)
    # help2man names a page after the program it runs: a link pendula-COMMAND to it.
    set(link ${PROJECT_BINARY_DIR}/man-links/pendula-${command})
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man-links
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:pendula> ${link}
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${man_version}
              "--help-option=${command} --help" "--name=${summary}"
              --include=${PROJECT_SOURCE_DIR}/data/pendula-command.h2m
              --output=${page} ${link}
      DEPENDS pendula ${PROJECT_SOURCE_DIR}/data/pendula-command.h2m
      COMMENT "Man page pendula-${command}.1 from pendula ${command} --help"
      VERBATIM)
    list(APPEND PENDULA_MAN_PAGES ${page})
  endforeach()
  add_custom_target(pendula_man ALL DEPENDS ${PENDULA_MAN_PAGES})
  install(FILES ${PENDULA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(TARGET install_tests)
    add_dependencies(install_tests pendula_man)
  endif()
elseif(TARGET pendula)
  message(WARNING "help2man not found: no man page (scripts/install-deps.sh installs it)")
endif()

if(TARGET pendula)
  install(TARGETS pendula RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The bash completion, written by a small program from the command line's option tables.
if(TARGET pendula_completion)
  set(PENDULA_COMPLETION ${PROJECT_BINARY_DIR}/completions/pendula)
  add_custom_command(
    OUTPUT ${PENDULA_COMPLETION}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/completions
    COMMAND pendula_completion > ${PENDULA_COMPLETION}
    DEPENDS pendula_completion
    COMMENT "Bash completion from the option tables")
  add_custom_target(pendula_completion_script ALL DEPENDS ${PENDULA_COMPLETION})
  install(FILES ${PENDULA_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  if(TARGET install_tests)
    add_dependencies(install_tests pendula_completion_script)
  endif()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/pendula.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/pendula.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
