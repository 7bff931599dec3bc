kelc_add_tests(kelc/UserTableWidget GUI LIBS usertablewidget kelccomment kelctrmusers standin)
