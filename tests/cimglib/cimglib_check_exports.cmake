# Checks that the codec library exports exactly its 29 functions and no other function.
# Usage: cmake -DLIB=<shared library> -DNM=<nm> -P cimglib_check_exports.cmake
#    or: cmake -DLIB=<dll> -DOBJDUMP=<mingw objdump> -P cimglib_check_exports.cmake
# The DLL's check also requires that it imports nothing but the system's own DLLs.
set(expected
  qovcimglib4_exportedtestfn qovcimglib4_get_pixel qovcimglib4_get_pixel_RGBA
  qovcimglib4_image_clear qovcimglib4_image_copy qovcimglib4_image_delete
  qovcimglib4_image_flipx qovcimglib4_image_flipy qovcimglib4_image_new
  qovcimglib4_image_resize qovcimglib4_magic_type qovcimglib4_pngbytebuffer_from_img
  qovcimglib4_pngbytebuffer_to_img qovcimglib4_pngbytebufferlen qovcimglib4_readimage
  qovcimglib4_readimage_bmp qovcimglib4_readimage_jpeg qovcimglib4_readimage_png
  qovcimglib4_set_pixel qovcimglib4_set_pixel_RGBA qovcimglib4_test_binreadwrite
  qovcimglib4_test_init qovcimglib4_test_loadsave qovcimglib4_transpose_image
  qovcimglib4_writeimage qovcimglib4_writeimage_bmp qovcimglib4_writeimage_jpeg
  qovcimglib4_writeimage_png qovcimglib4_writeimage_select)
list(LENGTH expected nexpected)
if(NOT nexpected EQUAL 29)
  message(FATAL_ERROR "the expected list holds ${nexpected} names")
endif()

if(OBJDUMP)
  set(tool ${OBJDUMP} -p)
else()
  set(tool ${NM} -D --defined-only)
endif()
execute_process(COMMAND ${tool} ${LIB}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${tool} failed on ${LIB}: ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(functions "")

if(OBJDUMP)
  # The export name table lists "[ n] name", one line a name; a DLL has no other kind of export
  # here, so every name counts. Imports are listed as "DLL Name: <file>".
  set(in_names OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_names ON)
    elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] ([^ ]+)$")
      list(APPEND functions ${CMAKE_MATCH_1})
    elseif(in_names)
      set(in_names OFF)
    endif()
    if(line MATCHES "DLL Name: (.+)$")
      set(needed "${CMAKE_MATCH_1}")
      string(TOLOWER "${needed}" dll)
      if(NOT dll MATCHES "^(kernel32|msvcrt|user32|advapi32)\\.dll$")
        message(FATAL_ERROR "${LIB} needs ${needed}, which Windows does not bring")
      endif()
    endif()
  endforeach()
else()
  # Lines read "<address> <type> <name>"; T, t, W, w and i are functions.
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ ([TtWwi]) ([^ @]+)")
      list(APPEND functions ${CMAKE_MATCH_2})
    endif()
  endforeach()
endif()
list(SORT functions)
list(SORT expected)
if(NOT functions STREQUAL expected)
  set(extra ${functions})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${functions})
  message(FATAL_ERROR "exported functions differ.\n  not exported: ${missing}\n  exported besides: ${extra}")
endif()
message(STATUS "29 functions exported, nothing else")
