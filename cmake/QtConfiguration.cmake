# Qt's configuration built into a program: a qt.conf naming the paths of the Qt the build found (plugins, translations,
# ...), compiled in as the resource ":/qt/etc/qt.conf", which Qt reads before a qt.conf or qt6.conf beside the program.
# Whoever may lay a file beside a program can then neither stop it at its start nor have it load plugins of his (the
# programs' folder, shared by every clerk, is no place for Qt's configuration).
#
# quillmark_builtin_qt_configuration(<target>) gives a program target that resource.
include_guard(GLOBAL)

function(_quillmark_write_qt_configuration out)
    # Each path as Qt's key in a qt.conf and the Qt6Core package's variable, made absolute against the prefix.
    set(paths
        Documentation QT6_INSTALL_DOCS
        Headers QT6_INSTALL_HEADERS
        Libraries QT6_INSTALL_LIBS
        LibraryExecutables QT6_INSTALL_LIBEXECS
        Binaries QT6_INSTALL_BINS
        Plugins QT6_INSTALL_PLUGINS
        QmlImports QT6_INSTALL_QML
        ArchData QT6_INSTALL_ARCHDATA
        Data QT6_INSTALL_DATA
        Translations QT6_INSTALL_TRANSLATIONS
        Examples QT6_INSTALL_EXAMPLES
        Tests QT6_INSTALL_TESTS
        Settings QT6_INSTALL_CONFIGURATION)
    if(NOT QT6_INSTALL_PREFIX OR NOT QT6_INSTALL_PLUGINS)
        message(FATAL_ERROR "The Qt6 package does not name its install paths (QT6_INSTALL_PREFIX, QT6_INSTALL_PLUGINS)")
    endif()
    set(text "[Paths]\nPrefix=${QT6_INSTALL_PREFIX}\n")
    while(paths)
        list(POP_FRONT paths key variable)
        set(path "${${variable}}")
        if(path STREQUAL "")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${QT6_INSTALL_PREFIX}" NORMALIZE)
        string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
        string(APPEND text "${key}=${path}\n")
    endwhile()
    file(CONFIGURE OUTPUT "${out}" CONTENT "${text}" @ONLY)
endfunction()

function(quillmark_builtin_qt_configuration target)
    # Written anew only when its text changes (file(CONFIGURE)), so that the programs are not rebuilt for nothing.
    set(folder "${CMAKE_BINARY_DIR}/qt-configuration")
    _quillmark_write_qt_configuration("${folder}/qt.conf")
    qt_add_resources(${target} qt_configuration PREFIX "/qt/etc" BASE "${folder}" FILES "${folder}/qt.conf")
endfunction()
