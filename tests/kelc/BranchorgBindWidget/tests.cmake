kelc_add_tests(kelc/BranchorgBindWidget GUI LIBS kelcbranchbind standin)
