# Gives a Windows program its icon and version information (and, through
# its .rc, anything else it needs, such as the window's manifest):
#   goodsfix_windows_resources(TARGET NAME "DESCRIPTION" RC_FILE)
# RC_FILE includes "<NAME>_version.rc", generated here from
# packaging/windows/version.rc.in.
function(goodsfix_windows_resources target name description rc_file)
  set(GOODSFIX_RC_NAME ${name})
  set(GOODSFIX_RC_DESCRIPTION ${description})
  set(GOODSFIX_VERSION_PATCH ${PROJECT_VERSION_PATCH})
  if(NOT GOODSFIX_VERSION_PATCH)
    set(GOODSFIX_VERSION_PATCH 0)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/version.rc.in
                 ${CMAKE_BINARY_DIR}/resources/${name}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${rc_file})
  set_property(SOURCE ${rc_file} TARGET_DIRECTORY ${target} APPEND PROPERTY INCLUDE_DIRECTORIES
               ${CMAKE_BINARY_DIR}/resources ${CMAKE_SOURCE_DIR}/packaging/windows)
  set_property(SOURCE ${rc_file} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_SOURCE_DIR}/packaging/windows/goodsfix.ico
               ${CMAKE_SOURCE_DIR}/packaging/windows/goodsfix.manifest)
endfunction()
