# Each exported header compiles alone, seeing only what an installation holds (the
# exported headers and the kernel's): one translation unit per header that includes it
# and nothing else, built with the libraries.
file(GLOB qor_exported_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
set(qor_header_units)
foreach(header IN LISTS qor_exported_headers)
  get_filename_component(name ${header} NAME)
  get_filename_component(stem ${header} NAME_WE)
  set(unit ${PROJECT_BINARY_DIR}/header_check/${stem}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${name}\"\n")
  list(APPEND qor_header_units ${unit})
endforeach()
add_library(QORHeaderCheck OBJECT ${qor_header_units})
target_include_directories(QORHeaderCheck PRIVATE ${PROJECT_SOURCE_DIR}/include
                                                  ${PROJECT_SOURCE_DIR}/kernel)
