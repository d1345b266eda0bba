# Fuzz targets of the readers of users' files and peers' messages beyond the
# cartridge: the options and configuration files, tool types and command
# templates, catalogs, the bridge library's settings, crosshairs, battery and
# clock files with the clock ports, MSU-1 and BS-X files, and the network
# server's reading of client messages. Built like the other fuzz targets (see
# fuzz.cmake, whose settings and registration it reuses).
if(TARGET qvl-fuzz-parsers)
  set(_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds)
  set(_src ${CMAKE_SOURCE_DIR})

  # One instrumented object library from sources, linked PUBLIC to libs.
  function(qvl_fuzz_objects name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
    add_library(${name} OBJECT ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    if(A_INCLUDES)
      target_include_directories(${name} PUBLIC ${A_INCLUDES})
    endif()
    target_compile_options(${name} PRIVATE ${_qvl_fuzz_compile})
  endfunction()

  qvl_fuzz_objects(qvl-fuzz-options SOURCES ${_src}/options/gui_options.cpp ${_src}/options/lastrom.cpp
    INCLUDES ${_src})
  qvl_add_fuzz_target(options ${_seeds}/options $<TARGET_OBJECTS:qvl-fuzz-options>)

  qvl_fuzz_objects(qvl-fuzz-tooltypes
    SOURCES ${_src}/platform/tooltypes.cpp ${_src}/platform/paths.cpp ${_src}/launcher/launcher.cpp
    LIBS quorvel-platform INCLUDES ${_src})
  qvl_add_fuzz_target(tooltypes ${_seeds}/tooltypes $<TARGET_OBJECTS:qvl-fuzz-tooltypes>)
  target_link_libraries(fuzz-tooltypes PRIVATE quorvel-platform)

  qvl_fuzz_objects(qvl-fuzz-catalog SOURCES ${_src}/platform/catalog.cpp ${_src}/platform/paths.cpp
    LIBS quorvel-platform INCLUDES ${_src})
  qvl_add_fuzz_target(catalog ${_seeds}/catalog $<TARGET_OBJECTS:qvl-fuzz-catalog>)
  target_link_libraries(fuzz-catalog PRIVATE quorvel-platform)

  # The settings part of the bridge library alone.
  qvl_fuzz_objects(qvl-fuzz-ombril SOURCES ${_src}/ombril/settings.cpp ${_src}/platform/gl4es.cpp LIBS quorvel-platform
    INCLUDES ${_src}/ombril/include ${_src}/ombril)
  qvl_add_fuzz_target(ombril_settings ${_seeds}/ombril_settings $<TARGET_OBJECTS:qvl-fuzz-ombril>)
  target_link_libraries(fuzz-ombril_settings PRIVATE quorvel-platform)

  qvl_fuzz_objects(qvl-fuzz-pointers SOURCES ${_src}/core/input/pointers.cpp LIBS quorvel-core)
  qvl_add_fuzz_target(crosshair ${_seeds}/crosshair $<TARGET_OBJECTS:qvl-fuzz-pointers>)

  qvl_fuzz_objects(qvl-fuzz-battery
    SOURCES ${_src}/core/cart/sram.cpp ${_src}/core/chips/srtc.cpp ${_src}/core/chips/spc7110.cpp
    LIBS quorvel-core quorvel-headless-services)
  qvl_add_fuzz_target(battery ${_seeds}/battery $<TARGET_OBJECTS:qvl-fuzz-battery>)

  qvl_fuzz_objects(qvl-fuzz-msu1 SOURCES ${_src}/core/chips/msu1.cpp LIBS quorvel-core quorvel-headless-services)
  qvl_add_fuzz_target(msu1 ${_seeds}/msu1 $<TARGET_OBJECTS:qvl-fuzz-msu1>)

  qvl_fuzz_objects(qvl-fuzz-bsx SOURCES ${_src}/core/chips/bsx.cpp LIBS quorvel-core quorvel-headless-services)
  qvl_add_fuzz_target(bsx ${_seeds}/bsx $<TARGET_OBJECTS:qvl-fuzz-bsx>)

  # The configuration reader with the whole front end it reaches (key and
  # device names, controller and crosshair specifications), instrumented.
  if(TARGET quorvel-frontend AND TARGET quorvel-display-compositing AND TARGET quorvel-input-host)
    set(_fe_targets quorvel-frontend quorvel-display-compositing quorvel-input-host)
    set(_fe_abs)
    set(_fe_libs)
    foreach(t ${_fe_targets})
      get_target_property(_l ${t} LINK_LIBRARIES)
      list(APPEND _fe_libs ${_l})
      get_target_property(_s ${t} SOURCES)
      get_target_property(_d ${t} SOURCE_DIR)
      foreach(s ${_s})
        if(IS_ABSOLUTE ${s})
          list(APPEND _fe_abs ${s})
        else()
          list(APPEND _fe_abs ${_d}/${s})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES _fe_libs)
    list(REMOVE_ITEM _fe_libs ${_fe_targets})
    qvl_fuzz_objects(qvl-fuzz-frontend SOURCES ${_fe_abs} LIBS ${_fe_libs}
      INCLUDES ${_src}/frontend ${_src}/frontend/input)
    qvl_add_fuzz_target(conf ${_seeds}/conf $<TARGET_OBJECTS:qvl-fuzz-frontend>)
    target_link_libraries(fuzz-conf PRIVATE ${_fe_libs})
  endif()
endif()
