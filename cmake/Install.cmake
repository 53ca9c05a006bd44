# Headers, both libraries, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Mendrix)

install(DIRECTORY include/ TYPE INCLUDE)
install(TARGETS kwmendrix kwkernel EXPORT Mendrix)
install(EXPORT Mendrix NAMESPACE Mendrix:: FILE MendrixConfig.cmake DESTINATION ${package_dir})

write_basic_package_version_file(MendrixConfigVersion.cmake COMPATIBILITY AnyNewerVersion)
install(FILES ${PROJECT_BINARY_DIR}/MendrixConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH prefix_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/mendrix.pc.in mendrix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mendrix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
