# Files that are no cartridge image, for the load-failure checks of the
# programs and the headless runner (include, then qvl_write_bad_images).
# Each entry of QVL_BAD_IMAGES is "file|the reason the start names".
set(QVL_BAD_IMAGES "cut.sfc.gz|the compressed file ends early"
  "check.sfc.gz|the compressed file is damaged \\(incorrect data check\\)"
  "small.sfc|it is too small to be a ROM image \\(20000 bytes\\)"
  "text.zip|not a Zip archive with a ROM image in it")

# Writes them into DIR from the image ROM.
function(qvl_write_bad_images dir rom)
  execute_process(COMMAND gzip -c -n ${rom} OUTPUT_FILE ${dir}/whole.gz RESULT_VARIABLE rc)
  file(SIZE ${dir}/whole.gz size)
  math(EXPR half "${size} / 2")
  math(EXPR crc "${size} - 8")
  execute_process(COMMAND head -c ${half} ${dir}/whole.gz OUTPUT_FILE ${dir}/cut.sfc.gz)
  file(COPY_FILE ${dir}/whole.gz ${dir}/check.sfc.gz)
  # The trailer's CRC-32 of the data, changed.
  execute_process(COMMAND sh -c "printf '\\377\\377\\377\\377' | dd of=${dir}/check.sfc.gz bs=1 seek=${crc} conv=notrunc 2>/dev/null")
  string(REPEAT "0123456789" 2000 text)
  file(WRITE ${dir}/small.sfc "${text}")
  file(WRITE ${dir}/readme.txt "Only a text here.\n")
  file(ARCHIVE_CREATE OUTPUT ${dir}/text.zip PATHS ${dir}/readme.txt FORMAT zip)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write the damaged images")
  endif()
endfunction()
