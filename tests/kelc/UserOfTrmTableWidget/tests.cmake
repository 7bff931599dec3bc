kelc_add_tests(kelc/UserOfTrmTableWidget GUI LIBS kelctrmusers standin)
