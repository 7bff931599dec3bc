# The windows of every family built together: those that show a date, so
# that one suite sees them all in an English locale, and those that keep
# column widths or splitter sizes, and those whose lists say their load.
kelc_add_tests(kelc/Classes/windows GUI
               LIBS kelcnewissue orgwidget kelcissueprop kelcissuetab kelctaskui kelccomment kelcfilemanager
                    kelctrmlist kelctrmwidget kelctrmusers kelctrmlog kelctrmcard kelczipwidgets kelcziptree usertablewidget kelcteamui settlementsuserwidget
                    kelcbranchbind kelcpermui standin)
