# cmake --install: the three programs, their manual pages, the desktop entry and the icon.
# Targets are named by their executables only, so the rules hold however the layers are built.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
include(GNUInstallDirs)

install(TARGETS unchained unchained-record RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET unchained-mod)
  install(TARGETS unchained-mod RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The music rides behind unchained and unchained-record, where no linker or strip knows of it:
# --strip rewrites the file from its sections and cuts it off. After the targets are in place,
# each installed file is made to end with exactly one copy of the module, stripped or not.
set(UNCHAINED_MODULE ${CMAKE_SOURCE_DIR}/data/music.mod)
if(EXISTS ${UNCHAINED_MODULE})
  install(CODE "set(unchained_module \"${UNCHAINED_MODULE}\")
set(unchained_bindir \"${CMAKE_INSTALL_BINDIR}\")")
  install(CODE [[
    if(IS_ABSOLUTE "${unchained_bindir}")
      set(unchained_bindir "$ENV{DESTDIR}${unchained_bindir}")
    else()
      set(unchained_bindir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${unchained_bindir}")
    endif()
    file(SIZE "${unchained_module}" module_size)
    file(READ "${unchained_module}" module_hex HEX)
    foreach(program unchained unchained-record)
      set(exe "${unchained_bindir}/${program}")
      file(SIZE "${exe}" exe_size)
      set(tail_hex "")
      if(exe_size GREATER_EQUAL module_size)
        math(EXPR tail_at "${exe_size} - ${module_size}")
        file(READ "${exe}" tail_hex OFFSET ${tail_at} LIMIT ${module_size} HEX)
      endif()
      if(NOT tail_hex STREQUAL module_hex)
        message(STATUS "Appending the music to: ${exe}")
        execute_process(COMMAND sh -c "cat \"$1\" >> \"$0\"" "${exe}" "${unchained_module}"
                        RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR "could not append ${unchained_module} to ${exe}")
        endif()
      endif()
    endforeach()
  ]])
endif()

install(FILES ${CMAKE_SOURCE_DIR}/docs/man/unchained.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/unchained-record.1
              ${CMAKE_SOURCE_DIR}/docs/man/unchained-mod.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/share/unchained.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon, drawn from the title picture by make_icon at build time, one PNG per theme size.
set(UNCHAINED_ICON_SIZES 48 64 128 256)
if(TARGET make_icon)
  set(icons)
  foreach(size ${UNCHAINED_ICON_SIZES})
    list(APPEND icons ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/unchained.png)
  endforeach()
  add_custom_command(OUTPUT ${icons}
    COMMAND make_icon ${CMAKE_BINARY_DIR}/icons ${UNCHAINED_ICON_SIZES}
    DEPENDS make_icon
    VERBATIM)
  add_custom_target(unchained_icons ALL DEPENDS ${icons})
  foreach(size ${UNCHAINED_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/unchained.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# The install test runs cmake --install on this build tree.
if(TARGET test_install)
  target_compile_definitions(test_install PRIVATE
    UNCHAINED_CMAKE_COMMAND="${CMAKE_COMMAND}"
    UNCHAINED_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
    UNCHAINED_INSTALL_MANDIR="${CMAKE_INSTALL_MANDIR}"
    UNCHAINED_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}")
  if(TARGET unchained_icons)
    add_dependencies(test_install unchained_icons)
  endif()
  if(TARGET unchained-mod)
    add_dependencies(test_install unchained-mod)
  endif()
endif()
