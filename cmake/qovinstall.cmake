# Installation: `cmake --install BUILD --prefix PREFIX` puts the programs in bin/, the libraries
# in lib/, their public headers under include/qov/ (included as <font/atlas/atlas.hpp> with
# include/qov on the path), a CMake package (find_package(qovfont CONFIG): qov::cimglib,
# qov::fontruntime, qov::fontbuilder, and the font targets they gather) and pkg-config files for
# the codec, the runtime and the builder.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QOV_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qov)
set(QOV_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qovfont)

# The codec library carries a version and its soname: libqovcimglib4.linux64.so.4.
set_target_properties(qovcimglib4 PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 4)

set_target_properties(qovcimglib4 PROPERTIES EXPORT_NAME cimglib)
set_target_properties(qovfoundation PROPERTIES EXPORT_NAME foundation)
set_target_properties(qovimglib4 PROPERTIES EXPORT_NAME imglib)
# The font targets, one per folder (font/CMakeLists.txt), and the two that gather them:
# qov::fontruntime (font4grid, fontatlas, fonttext) and qov::fontbuilder (the runtime,
# font4family, fontbuild, fontexport; fontbuild links fontpack and fontsdf).
set(qov_font_targets qovfont4grid qovfont4family qovfontatlas qovfonttext qovfontpack qovfontsdf
    qovfontexport qovfontbuild qovfontruntime qovfontbuilder)
foreach(t ${qov_font_targets})
  string(REGEX REPLACE "^qov" "" name ${t})
  set_target_properties(${t} PROPERTIES EXPORT_NAME ${name})
endforeach()
foreach(t qovcimglib4 qovfoundation qovimglib4 ${qov_font_targets})
  target_include_directories(${t} INTERFACE $<INSTALL_INTERFACE:${QOV_INCLUDEDIR}>)
endforeach()

install(TARGETS qovcimglib4 qovfoundation qovimglib4 ${qov_font_targets}
        EXPORT qovfontTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT qovfontTargets NAMESPACE qov:: DESTINATION ${QOV_CMAKEDIR})
configure_package_config_file(cmake/qovfontConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qovfontConfig.cmake INSTALL_DESTINATION ${QOV_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qovfontConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qovfontConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qovfontConfigVersion.cmake
        DESTINATION ${QOV_CMAKEDIR})

# Public headers, by folder. Internal ones stay behind: the FreeType face loader (FreeType
# types), the atlas file's record readers, and the helpers of single units.
install(FILES cimglib/qovcimglib4.h DESTINATION ${QOV_INCLUDEDIR}/cimglib)
file(GLOB qov_foundation_headers foundation/*.hpp)
install(FILES ${qov_foundation_headers} DESTINATION ${QOV_INCLUDEDIR}/foundation)
file(GLOB qov_imglib_headers imglib/*.hpp)
install(FILES ${qov_imglib_headers} DESTINATION ${QOV_INCLUDEDIR}/imglib)
install(FILES
  font/qovcppfont4_bbox.hpp
  font/qovcppfont4_fontatlas.hpp
  font/qovcppfont4_fontfamily.hpp
  font/qovcppfont4_glyphmetrics.hpp
  font/qovcppfont4_glyphrange.hpp
  font/qovcppfont4_rendertext.hpp
  DESTINATION ${QOV_INCLUDEDIR}/font)
install(FILES font/atlas/atlas.hpp font/atlas/atlas_file.hpp font/atlas/status.hpp
              font/atlas/resolved.hpp font/atlas/typeface_names.hpp font/atlas/png_write.hpp
              font/atlas/glyph_source.hpp
        DESTINATION ${QOV_INCLUDEDIR}/font/atlas)
install(FILES font/text/layout.hpp font/text/mesh.hpp font/text/raster.hpp
        DESTINATION ${QOV_INCLUDEDIR}/font/text)
install(FILES font/builder/builder.hpp font/builder/charset.hpp font/builder/glyph_cache.hpp
        DESTINATION ${QOV_INCLUDEDIR}/font/builder)
install(FILES font/export/export.hpp DESTINATION ${QOV_INCLUDEDIR}/font/export)

# pkg-config: the font libraries are static archives, so each file names what they link.
foreach(pc qovcimglib4 qovfontruntime qovfontbuilder)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
