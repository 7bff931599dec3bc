kelc_add_tests(kelc/TrmTaskTableWidget GUI LIBS kelctaskui standin)
