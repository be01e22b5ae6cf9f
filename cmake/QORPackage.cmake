# The installed package: both shared libraries with their version, every header a caller
# can reach (the exported ones and the kernel's, side by side under include/Morvane), and
# a CMake package that gives Morvane::Morvane (the operators, with the kernel) and
# Morvane::Kernel (the kernel alone, for a host that loads the operators at run time).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QOR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/Morvane)
set(QOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvane)

# Before 1.0 a minor version may change the binary interface: the shared object's name
# carries both numbers (libQORMorvane.so.0.1), and the package accepts only the same
# major and minor version.
foreach(library QORKernel QORMorvane)
  set_target_properties(${library} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    INSTALL_RPATH "$ORIGIN")
  target_compile_features(${library} PUBLIC cxx_std_20)
endforeach()
set_target_properties(QORKernel PROPERTIES EXPORT_NAME Kernel)
set_target_properties(QORMorvane PROPERTIES EXPORT_NAME Morvane)

install(TARGETS QORKernel QORMorvane EXPORT MorvaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${QOR_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ ${PROJECT_SOURCE_DIR}/kernel/
  DESTINATION ${QOR_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(EXPORT MorvaneTargets NAMESPACE Morvane:: DESTINATION ${QOR_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MorvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake INSTALL_DESTINATION ${QOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvaneConfig.cmake
  ${PROJECT_BINARY_DIR}/MorvaneConfigVersion.cmake DESTINATION ${QOR_INSTALL_CMAKEDIR})
