# The windows of every family that show a date, built together, so that one
# suite sees them all in an English locale.
kelc_add_tests(kelc/Classes/windows GUI
               LIBS kelcnewissue orgwidget kelcissueprop kelcissuetab kelctaskui kelccomment kelcfilemanager standin)
