kelc_add_tests(kelc/PermTableWidget GUI LIBS kelcpermui kelcshell standin)
