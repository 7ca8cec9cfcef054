# Run by cpack after it made the .deb: each member of its ar archive
# (debian-binary, control.tar.*, data.tar.*) gets mode 100644, as dpkg-deb
# writes it, in place of the mode of the umask cpack wrote the member under.
# A member's header is 60 bytes after the 8 of "!<arch>\n": its mode, 8
# bytes of octal digits padded with blanks, at 40, its size at 48; members
# are padded to an even length.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  set(header 8)
  while(header LESS package_size)
    file(READ "${package}" size_field OFFSET ${header} LIMIT 58)
    string(SUBSTRING "${size_field}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
                            sh "${package}" ${mode_at} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
