# Archive fixtures and fuzz targets for the parsers of outside files.
#
# The archive tests build their LZMA streams with an independent encoder
# (liblzma, Debian package liblzma-dev); without it those tests skip.
pkg_check_modules(LIBLZMA IMPORTED_TARGET liblzma)
if(TARGET quorvel-tests AND LIBLZMA_FOUND)
  target_link_libraries(quorvel-tests PRIVATE PkgConfig::LIBLZMA)
  target_compile_definitions(quorvel-tests PRIVATE QVL_HAVE_LIBLZMA=1)
endif()
