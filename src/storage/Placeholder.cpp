// removed once the storage sources arrive
