# Runs at install time (install(SCRIPT)): writes the launcher and the desktop
# entry for the prefix that this install uses. The TORVALUNE_* directories
# come from install.cmake.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

function(torvalune_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

torvalune_full_path(bindir "${TORVALUNE_BINDIR}")
torvalune_full_path(appdir "${TORVALUNE_APPDIR}")
torvalune_full_path(programdir "${TORVALUNE_PROGRAMDIR}")
torvalune_full_path(gamedatadir "${TORVALUNE_GAMEDATADIR}")

# Relative to the launcher when both lie under the prefix, so that the
# installed tree can move; absolute when a directory was given as one.
function(torvalune_from_launcher out dir target)
  if(IS_ABSOLUTE "${TORVALUNE_BINDIR}" OR IS_ABSOLUTE "${dir}")
    set(path "${target}")
  else()
    file(RELATIVE_PATH path "${bindir}" "${target}")
  endif()
  # For a single-quoted sh word.
  string(REPLACE "'" "'\\''" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

torvalune_from_launcher(LAUNCHER_PROGRAM "${TORVALUNE_PROGRAMDIR}" "${programdir}/torvalune")
torvalune_from_launcher(LAUNCHER_DATA "${TORVALUNE_GAMEDATADIR}" "${gamedatadir}/data")
set(PROJECT_VERSION "${TORVALUNE_VERSION}")

# The desktop entry's Exec: the launcher's absolute path, quoted by the
# desktop entry rules (inside double quotes " ` $ \ take a backslash, and the
# value's own escaping doubles every backslash; % is written %%).
set(exec "${bindir}/torvalune")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(TORVALUNE_DESKTOP_EXEC "\"${exec}\"")

function(torvalune_write template dir name)
  file(READ "${TORVALUNE_PACKAGING_DIR}/${template}" content)
  string(CONFIGURE "${content}" content @ONLY)
  set(file "$ENV{DESTDIR}${dir}/${name}")
  message(STATUS "Installing: ${file}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
  file(WRITE "${file}" "${content}")
  file(CHMOD "${file}" PERMISSIONS ${ARGN})
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/${name}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

torvalune_write(torvalune.sh.in "${bindir}" torvalune
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
torvalune_write(torvalune.desktop.in "${appdir}" torvalune.desktop
  OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
