# Test ROMs get their header checksum after linking.
if(CA65 AND LD65 AND TARGET quorvel-romfix)
  foreach(src ${QVL_ROM_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_custom_command(OUTPUT ${QVL_ROM_DIR}/${name}.sfc APPEND
      COMMAND quorvel-romfix ${QVL_ROM_DIR}/${name}.sfc
      DEPENDS quorvel-romfix)
  endforeach()
endif()
