# Turns the preview page's files into one C++ source of NUL-terminated strings, so that the
# program carries its page without reading anything at run time.
# cmake -DOUT=file.cpp -DHTML=preview.html -DSCRIPT=preview.js -P embed.cmake
set(code "// Generated from tools/qovatlas/preview/ by embed.cmake; edit those files instead.\n")
string(APPEND code "namespace qov\n{\nnamespace cli\n{\n")
foreach(name preview_html preview_script)
  if(name STREQUAL "preview_html")
    set(file "${HTML}")
  else()
    set(file "${SCRIPT}")
  endif()
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND code "extern const char ${name}[];\nconst char ${name}[] = {\n${bytes}0};\n")
endforeach()
string(APPEND code "}  // namespace cli\n}  // namespace qov\n")
file(WRITE "${OUT}.tmp" "${code}")
file(RENAME "${OUT}.tmp" "${OUT}")
