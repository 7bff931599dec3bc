kelc_add_tests(kelc/TeamTableWidget GUI LIBS kelcteamui standin)
