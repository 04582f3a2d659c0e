# Checks that the codec library exports exactly its 29 functions and no other function.
# Usage: cmake -DLIB=<shared library> -DNM=<nm> -P cimglib_check_exports.cmake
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

execute_process(COMMAND ${NM} -D --defined-only ${LIB}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}: ${err}")
endif()

# Lines read "<address> <type> <name>"; T, t, W, w and i are functions.
string(REPLACE "\n" ";" lines "${out}")
set(functions "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([TtWwi]) ([^ @]+)")
    list(APPEND functions ${CMAKE_MATCH_2})
  endif()
endforeach()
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
